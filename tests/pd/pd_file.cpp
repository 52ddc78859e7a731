#include "pd_file.h"

#include <stdexcept>

namespace zor::testing {
namespace {

// The records of a patch file, each split into words: a record ends at an unescaped `;`. What
// follows an unescaped `,` in a record is the box's look (", f 40": its width), no word of it.
std::vector<std::vector<std::string>> records_of(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string word;
    bool in_word = false;
    bool in_look = false;
    const auto end_word = [&] {
        if (in_word && !in_look)
            record.push_back(word);
        word.clear();
        in_word = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
            in_word = true;
        } else if (c == ';') {
            end_word();
            records.push_back(record);
            record.clear();
            in_look = false;
        } else if (c == ',') {
            end_word();
            in_look = true;
        } else if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            end_word();
        } else {
            word += c;
            in_word = true;
        }
    }
    end_word();
    if (!record.empty())
        throw std::runtime_error("the patch ends inside a record");
    return records;
}

} // namespace

pd_file read_pd_file(const std::string& text) {
    pd_file file;
    const auto records = records_of(text);
    if (records.empty() || records.front().size() < 2 || records.front()[0] != "#N" || records.front()[1] != "canvas")
        throw std::runtime_error("the patch does not start with its canvas");
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& words = records[r];
        if (words.size() < 2 || words[0] == "#N")
            throw std::runtime_error("a record the tests do not read: a canvas within the patch, or no record");
        if (words[0] != "#X")
            continue; // the contents of an array, say
        if (words[1] == "connect") {
            if (words.size() != 6)
                throw std::runtime_error("a connection of " + std::to_string(words.size()) + " words");
            file.connections.push_back(
                {std::stoul(words[2]), std::stoi(words[3]), std::stoul(words[4]), std::stoi(words[5])});
        } else if (words[1] == "coords" || words[1] == "f") {
            continue; // a canvas's or a box's properties, no box of their own
        } else {
            if (words.size() < 4)
                throw std::runtime_error("a box without its position");
            file.boxes.push_back({words[1], {words.begin() + 4, words.end()}});
        }
    }
    for (const pd_connection& c : file.connections)
        if (c.from >= file.boxes.size() || c.to >= file.boxes.size())
            throw std::runtime_error("a connection to a box the patch does not have");
    return file;
}

} // namespace zor::testing
