/*
 * Loads a VISA shared library with dlopen and looks up each function the editor calls into a
 * VisaFunctions table. BoundVisa reads the environment on every call and loads each distinct path
 * once, under a mutex. The result, null included, is kept in a map that is never cleared, so
 * returned pointers stay valid for the life of the program.
 */
#include "transfer/VisaBinding.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

template <typename Fn>
bool Bind(void* library, const char* name, Fn& target) {
    // dlsym returns a data pointer, which is cast to the function pointer type of the field it
    // fills.
    target = reinterpret_cast<Fn>(dlsym(library, name));
    return target != nullptr;
}

std::unique_ptr<VisaFunctions> Load(const std::string& path) {
    // RTLD_NOW resolves the library's undefined symbols at load, so a library with missing
    // dependencies fails here rather than at a later call.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto functions = std::make_unique<VisaFunctions>();
    // The && chain stops at the first missing name; any missing function unloads the library and
    // yields null.
    const bool complete =
        Bind(library, "viOpenDefaultRM", functions->viOpenDefaultRM) &&
        Bind(library, "viFindRsrc", functions->viFindRsrc) &&
        Bind(library, "viFindNext", functions->viFindNext) && Bind(library, "viOpen", functions->viOpen) &&
        Bind(library, "viClose", functions->viClose) &&
        Bind(library, "viGetAttribute", functions->viGetAttribute) &&
        Bind(library, "viSetAttribute", functions->viSetAttribute) &&
        Bind(library, "viLock", functions->viLock) && Bind(library, "viUnlock", functions->viUnlock) &&
        Bind(library, "viRead", functions->viRead) && Bind(library, "viWrite", functions->viWrite) &&
        Bind(library, "viStatusDesc", functions->viStatusDesc) &&
        Bind(library, "viClear", functions->viClear);
    if (complete) return functions;
    dlclose(library);
    return nullptr;
}

}  // namespace

const VisaFunctions* BoundVisa() {
    static std::mutex mutex;
    // Bound libraries stay loaded for the life of the program: their
    // functions may be running on a worker while another window asks.
    static std::map<std::string, std::unique_ptr<VisaFunctions>> bound;
    const char* named = std::getenv("ZUL_VISA_LIBRARY");
    const std::string path = named && *named ? named : "libvisa.so";
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = bound.find(path);
    if (it != bound.end()) return it->second.get();
    std::unique_ptr<VisaFunctions> functions;
    try {
        functions = Load(path);
    } catch (...) {
        functions.reset();
    }
    // Failed loads are cached as null too, so a path that failed once is never retried.
    return (bound[path] = std::move(functions)).get();
}
