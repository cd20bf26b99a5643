#include "Platform/Movie/MovieModule.h"

#include <dlfcn.h>

#include "Platform/Debug.h"
#include "Platform/File.h"
#include "Platform/SystemState.h"

namespace plat {

const MovieDecoderApi* LoadMovieModule(const std::string& folder, void** handle, std::string* error) {
  *handle = nullptr;
  if (folder.empty()) {
    *error = "the program's folder is unknown";
    return nullptr;
  }
  const std::string path = folder + "/" + kMovieModuleFile;
  // Never unloaded: a decoder a player still holds stays valid past the
  // System that loaded it, and FFmpeg is not made to be unloaded.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!module) {
    const char* why = ::dlerror();
    *error = why ? why : path + ": cannot be loaded";
    return nullptr;
  }
  using Entry = const MovieDecoderApi* (*)(uint32_t);
  auto entry = reinterpret_cast<Entry>(::dlsym(module, kMovieModuleEntry));
  const MovieDecoderApi* api = entry ? entry(kMovieDecoderApiVersion) : nullptr;
  if (!api || api->version != kMovieDecoderApiVersion) {
    *error = path + (entry ? ": built for another version" : ": not a movie decoder module");
    ::dlclose(module);
    return nullptr;
  }
  *handle = module;
  return api;
}

const MovieDecoderApi* MovieDecoders() {
  auto& st = Sys().Internal().movieModule;
  if (!st.tried) {
    st.tried = true;
    // Only beside the executable: the place is never taken from the
    // environment, the command line or the game's files.
    std::string folder = ExecutablePath();
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    st.api = LoadMovieModule(folder, &st.handle, &st.error);
    if (!st.api) DebugOutput(("The movie decoder cannot be loaded: " + st.error + "\n").c_str());
  }
  return static_cast<const MovieDecoderApi*>(st.api);
}

}  // namespace plat
