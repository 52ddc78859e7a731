#pragma once

// State shared by threads: a count under a mutex, sent after the mutex is released.

#include "kelm/kelm.h"

#include <cstdint>
#include <mutex>

namespace guide {

namespace kelm = qnw::kelm;

class counter : public kelm::object<counter> {
public:
    std::mutex count_mutex;
    std::int32_t count = 0; // under count_mutex

    kelm::inlet<> input{this, "bang counts, clear starts again"};
    kelm::outlet<> output{this, "The count"};

    kelm::message<> bang{this, "bang", kelm::description{"Count one more and send the count."},
                         [this](const kelm::atoms&) -> kelm::atoms {
                             std::int32_t now = 0;
                             {
                                 const std::lock_guard<std::mutex> lock{count_mutex};
                                 now = ++count;
                             }
                             // Never under the lock: the patch downstream runs inside send and
                             // may send back into this object.
                             output.send(now);
                             return {};
                         }};

    kelm::message<> clear{this, "clear", kelm::description{"Start counting again."},
                          [this](const kelm::atoms& args) -> kelm::atoms {
                              if (!args.empty()) {
                                  cerr << "clear takes no arguments" << kelm::endl;
                                  return {};
                              }
                              const std::lock_guard<std::mutex> lock{count_mutex};
                              count = 0;
                              cout << "counting from 0" << kelm::endl;
                              return {};
                          }};
};

} // namespace guide
