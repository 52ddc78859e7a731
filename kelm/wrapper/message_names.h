#pragma once

// The host messages the framework recognises: one empty type per name. A dispatcher takes one
// as its second template argument and finds its message under that name; the table of host
// methods takes its names from them, so each text is written once.

namespace qnw::kelm {

#define KELM_MESSAGE_NAME(identifier, text)                                                                            \
    struct wrapper_message_name_##identifier {                                                                         \
        static constexpr const char* name = text;                                                                      \
    };

KELM_MESSAGE_NAME(bang, "bang")
KELM_MESSAGE_NAME(dblclick, "dblclick")
KELM_MESSAGE_NAME(okclose, "okclose")
KELM_MESSAGE_NAME(edclose, "edclose")
KELM_MESSAGE_NAME(loadbang, "loadbang")
KELM_MESSAGE_NAME(anything, "anything")
KELM_MESSAGE_NAME(int, "int")
KELM_MESSAGE_NAME(float, "float")
KELM_MESSAGE_NAME(dictionary, "dictionary")
KELM_MESSAGE_NAME(appendtodictionary, "appendtodictionary")
KELM_MESSAGE_NAME(notify, "notify")
KELM_MESSAGE_NAME(patchlineupdate, "patchlineupdate")
KELM_MESSAGE_NAME(fileusage, "fileusage")
KELM_MESSAGE_NAME(paint, "paint")
KELM_MESSAGE_NAME(mouseenter, "mouseenter")
KELM_MESSAGE_NAME(mouseleave, "mouseleave")
KELM_MESSAGE_NAME(mousedown, "mousedown")
KELM_MESSAGE_NAME(mouseup, "mouseup")
KELM_MESSAGE_NAME(mousedragdelta, "mousedragdelta")
KELM_MESSAGE_NAME(mousedoubleclick, "mousedoubleclick")
KELM_MESSAGE_NAME(dspsetup, "dspsetup")
KELM_MESSAGE_NAME(orvelclass_setup, "orvelclass_setup")

#undef KELM_MESSAGE_NAME

} // namespace qnw::kelm
