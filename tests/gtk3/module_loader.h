// A GTK 3 file manager's module loaded as the file manager loads it,
// through its three entry points, with items that stand in for the file
// manager's files.  `Api` names the file manager's calls on the module
// (tests/nemo/nemo_api.h, tests/caja/caja_api.h).  Shared by the modules'
// tests and their benchmarks.
#pragma once

#include <glib-object.h>
#include <gmodule.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ov::testing {

/// A file as the file manager hands it to extensions: its URI, whether it
/// is a folder, and the emblems added to it.  Asked to invalidate what
/// extensions told of it, it asks the provider again at once, inside the
/// call, as Nemo and Caja do.
template <class Api>
struct TestFile {
  GObject parent;
  char* uri;
  gboolean directory;
  std::vector<std::string>* emblems;

  struct Class {
    GObjectClass parent;
  };

  static inline GObject* provider = nullptr;

  static TestFile* of(typename Api::FileInfo* file) { return reinterpret_cast<TestFile*>(file); }
  static char* getUri(typename Api::FileInfo* file) { return g_strdup(of(file)->uri); }
  static gboolean isDirectory(typename Api::FileInfo* file) { return of(file)->directory; }
  static gboolean isGone(typename Api::FileInfo*) { return FALSE; }
  static void addEmblem(typename Api::FileInfo* file, const char* emblem) {
    of(file)->emblems->push_back(emblem);
  }
  static void invalidate(typename Api::FileInfo* file) {
    of(file)->emblems->clear();
    typename Api::OperationHandle* handle = nullptr;
    GClosure* closure = g_cclosure_new(
        G_CALLBACK(+[](GObject*, gpointer, typename Api::OperationResult, gpointer) {}), nullptr,
        nullptr);
    g_closure_set_marshal(closure, g_cclosure_marshal_generic);
    g_closure_sink(g_closure_ref(closure));
    Api::updateFileInfo(reinterpret_cast<typename Api::InfoProvider*>(provider), file, closure,
                        &handle);
    g_closure_unref(closure);
  }
  static void finalize(GObject* object) {
    g_free(reinterpret_cast<TestFile*>(object)->uri);
    delete reinterpret_cast<TestFile*>(object)->emblems;
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
  }
  static void initInterface(gpointer iface, gpointer) {
    auto* info = static_cast<typename Api::FileInfoIface*>(iface);
    info->get_uri = getUri;
    info->is_directory = isDirectory;
    info->is_gone = isGone;
    info->add_emblem = addEmblem;
    info->invalidate_extension_info = invalidate;
  }
  static GType type() {
    static GType made = [] {
      GType t = g_type_register_static_simple(
          G_TYPE_OBJECT, (std::string("OrvaluneTestFile") + Api::name).c_str(), sizeof(Class),
          [](gpointer klass, gpointer) { G_OBJECT_CLASS(klass)->finalize = finalize; },
          sizeof(TestFile), nullptr, GTypeFlags(0));
      static const GInterfaceInfo info = {initInterface, nullptr, nullptr};
      g_type_add_interface_static(t, Api::fileInfoType(), &info);
      return t;
    }();
    return made;
  }
};

// The file manager loads modules through a GTypeModule of its own.
struct TestTypeModule {
  GTypeModule parent;
};
struct TestTypeModuleClass {
  GTypeModuleClass parent;
};
inline GType testTypeModuleType() {
  static GType type = g_type_register_static_simple(
      G_TYPE_TYPE_MODULE, "OrvaluneTestTypeModule", sizeof(TestTypeModuleClass),
      [](gpointer klass, gpointer) {
        auto* module = G_TYPE_MODULE_CLASS(klass);
        module->load = [](GTypeModule*) -> gboolean { return TRUE; };
        module->unload = [](GTypeModule*) {};
      },
      sizeof(TestTypeModule), nullptr, GTypeFlags(0));
  return type;
}

/// The module's entry points.
struct EntryPoints {
  GModule* library = nullptr;
  void (*initialize)(GTypeModule*) = nullptr;
  void (*shutdown)() = nullptr;
  void (*listTypes)(const GType**, int*) = nullptr;
  std::string error;
};

/// The module's entry points; any it lacks stays null, and `error` says why.
template <class Api>
EntryPoints openModule() {
  EntryPoints module;
  module.library = g_module_open(Api::module, GModuleFlags(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
  if (!module.library) {
    module.error = g_module_error();
    return module;
  }
  const std::string prefix = std::string(Api::name) + "_module_";
  const struct {
    const char* name;
    gpointer* symbol;
  } entries[] = {{"initialize", reinterpret_cast<gpointer*>(&module.initialize)},
                 {"shutdown", reinterpret_cast<gpointer*>(&module.shutdown)},
                 {"list_types", reinterpret_cast<gpointer*>(&module.listTypes)}};
  for (const auto& entry : entries) {
    if (!g_module_symbol(module.library, (prefix + entry.name).c_str(), entry.symbol)) {
      module.error += " no " + prefix + entry.name;
    }
  }
  return module;
}

/// Initialises the module in a type module of its own, as the file
/// manager does, and makes its one provider (null if it lists another
/// number of types); `typeModule`, if given, receives the type module.
inline GObject* makeProvider(const EntryPoints& module, GTypeModule** typeModule = nullptr) {
  auto* made = G_TYPE_MODULE(g_object_new(testTypeModuleType(), nullptr));
  g_type_module_use(made);
  module.initialize(made);
  if (typeModule) *typeModule = made;
  const GType* types = nullptr;
  int count = 0;
  module.listTypes(&types, &count);
  return count == 1 ? G_OBJECT(g_object_new(types[0], nullptr)) : nullptr;
}

/// Loads the module and makes its provider, once per process: a file
/// manager never loads a module twice, and its types stay.  The module is
/// not called.
template <class Api>
GObject* loadProvider() {
  static GObject* provider = [] {
    EntryPoints module = openModule<Api>();
    if (!module.initialize || !module.listTypes) {
      std::fprintf(stderr, "%s:%s\n", Api::module, module.error.c_str());
      return static_cast<GObject*>(nullptr);
    }
    return makeProvider(module);
  }();
  TestFile<Api>::provider = provider;
  return provider;
}

}  // namespace ov::testing
