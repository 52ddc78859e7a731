// A test plug-in without ext_main.

extern "C" __attribute__((visibility("default"))) int not_an_entry_point(void) {
    return 0;
}
