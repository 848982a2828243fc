// Linked into every test program of a sanitizer build: options and leak
// suppressions the sanitizers read at start-up (the environment that CTest
// passes carries only the first of several variables).

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

// fontconfig loses a few bytes while parsing its configuration files, once per
// process, whatever the caller does; its stacks are too short (no frame
// pointers) to name a function, so the library is named.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
