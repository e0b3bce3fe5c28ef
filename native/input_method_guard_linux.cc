// libmpv's XOpenIM and XCloseIM, serialised (see input_method_guard.h).
//
// The guard rewrites libmpv's own import slots for the two functions and
// nothing else, because in a host that links libX11 itself (Electron does)
// libX11's definitions win over any the add-on could export. What was
// weighed against it: docs/linux.md.
#include "input_method_guard.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <mpv/client.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>

namespace input_method_guard {
namespace {

#if defined(__x86_64__)
constexpr uint32_t kJumpSlot = R_X86_64_JUMP_SLOT;
constexpr uint32_t kGlobalData = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr uint32_t kJumpSlot = R_AARCH64_JUMP_SLOT;
constexpr uint32_t kGlobalData = R_AARCH64_GLOB_DAT;
#endif

// Xlib's types, opaque here: XIM, Display *, XrmDatabase are pointers and
// Status an int, so no Xlib header is needed.
using OpenInputMethod = void* (*)(void* display, void* database,
                                  char* res_name, char* res_class);
using CloseInputMethod = int (*)(void* input_method);

std::mutex input_methods_mutex;
OpenInputMethod libx11_open = nullptr;
CloseInputMethod libx11_close = nullptr;

void* SerialisedOpen(void* display, void* database, char* res_name,
                     char* res_class) {
  std::lock_guard<std::mutex> lock(input_methods_mutex);
  return libx11_open(display, database, res_name, res_class);
}

int SerialisedClose(void* input_method) {
  std::lock_guard<std::mutex> lock(input_methods_mutex);
  return libx11_close(input_method);
}

#if defined(__x86_64__) || defined(__aarch64__)

// What the rewrite needs to know of the loaded libmpv.
struct LoadedLibrary {
  const void* inside = nullptr;  // an address of its code: mpv_create
  ElfW(Addr) base = 0;
  const ElfW(Dyn)* dynamic = nullptr;
  ElfW(Addr) relro_start = 0;
  ElfW(Addr) relro_end = 0;
};

bool Contains(const dl_phdr_info* info, const void* address) {
  const auto value = reinterpret_cast<ElfW(Addr)>(address);
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    const ElfW(Addr) start = info->dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && value >= start &&
        value < start + segment.p_memsz) {
      return true;
    }
  }
  return false;
}

int FindLibrary(dl_phdr_info* info, size_t /*size*/, void* data) {
  auto* library = static_cast<LoadedLibrary*>(data);
  if (!Contains(info, library->inside)) return 0;
  library->base = info->dlpi_addr;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type == PT_DYNAMIC) {
      library->dynamic =
          reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + segment.p_vaddr);
    } else if (segment.p_type == PT_GNU_RELRO) {
      library->relro_start = info->dlpi_addr + segment.p_vaddr;
      library->relro_end = library->relro_start + segment.p_memsz;
    }
  }
  return 1;
}

// The dynamic linker relocates most address entries of the dynamic section
// in place; where it does not (a read-only dynamic section), they are still
// offsets from the load address.
ElfW(Addr) Address(const LoadedLibrary& library, ElfW(Addr) value) {
  return value < library.base ? library.base + value : value;
}

struct RelocationTables {
  const ElfW(Sym)* symbols = nullptr;
  const char* names = nullptr;
  const ElfW(Rela)* tables[2] = {nullptr, nullptr};
  size_t sizes[2] = {0, 0};
  bool rela = true;  // both architectures here use RELA tables
};

RelocationTables ReadTables(const LoadedLibrary& library) {
  RelocationTables tables;
  for (const ElfW(Dyn)* entry = library.dynamic; entry->d_tag != DT_NULL;
       entry++) {
    const ElfW(Addr) pointer = Address(library, entry->d_un.d_ptr);
    switch (entry->d_tag) {
      case DT_SYMTAB:
        tables.symbols = reinterpret_cast<const ElfW(Sym)*>(pointer);
        break;
      case DT_STRTAB:
        tables.names = reinterpret_cast<const char*>(pointer);
        break;
      case DT_JMPREL:
        tables.tables[0] = reinterpret_cast<const ElfW(Rela)*>(pointer);
        break;
      case DT_PLTRELSZ:
        tables.sizes[0] = entry->d_un.d_val;
        break;
      case DT_RELA:
        tables.tables[1] = reinterpret_cast<const ElfW(Rela)*>(pointer);
        break;
      case DT_RELASZ:
        tables.sizes[1] = entry->d_un.d_val;
        break;
      case DT_PLTREL:
        tables.rela = entry->d_un.d_val == DT_RELA;
        break;
    }
  }
  return tables;
}

// Writes `value` into the import slot at `slot`, which the dynamic linker
// may have made read-only after relocation (RELRO, whole pages only).
bool WriteSlot(const LoadedLibrary& library, ElfW(Addr) slot, void* value) {
  const auto page_size = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
  const ElfW(Addr) page = slot & ~(page_size - 1);
  const bool read_only_after = page >= (library.relro_start & ~(page_size - 1)) &&
                               page + page_size <= (library.relro_end & ~(page_size - 1));
  void* page_pointer = reinterpret_cast<void*>(page);
  if (mprotect(page_pointer, page_size, PROT_READ | PROT_WRITE) != 0) return false;
  std::memcpy(reinterpret_cast<void*>(slot), &value, sizeof value);
  if (read_only_after) mprotect(page_pointer, page_size, PROT_READ);
  return true;
}

// Rewrites every slot through which libmpv calls `name`; returns how many.
int RedirectImport(const LoadedLibrary& library, const RelocationTables& tables,
                   const char* name, void* replacement) {
  int redirected = 0;
  for (int t = 0; t < 2; t++) {
    const size_t count = tables.sizes[t] / sizeof(ElfW(Rela));
    for (size_t i = 0; tables.tables[t] != nullptr && i < count; i++) {
      const ElfW(Rela)& relocation = tables.tables[t][i];
      const uint32_t type = ELF64_R_TYPE(relocation.r_info);
      if (type != kJumpSlot && type != kGlobalData) continue;
      const ElfW(Sym)& symbol = tables.symbols[ELF64_R_SYM(relocation.r_info)];
      if (std::strcmp(tables.names + symbol.st_name, name) != 0) continue;
      if (WriteSlot(library, library.base + relocation.r_offset, replacement)) {
        redirected++;
      }
    }
  }
  return redirected;
}

bool Redirect() {
  // libX11 as libmpv loaded it; absent, libmpv has no X11 video output
  // (or it is the test double).
  void* libx11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (libx11 == nullptr) return false;
  libx11_open = reinterpret_cast<OpenInputMethod>(dlsym(libx11, "XOpenIM"));
  libx11_close = reinterpret_cast<CloseInputMethod>(dlsym(libx11, "XCloseIM"));
  dlclose(libx11);  // the reference NOLOAD took; libmpv keeps its own
  if (libx11_open == nullptr || libx11_close == nullptr) return false;

  LoadedLibrary library;
  library.inside = reinterpret_cast<const void*>(&mpv_create);
  if (dl_iterate_phdr(FindLibrary, &library) == 0 || library.dynamic == nullptr) {
    return false;
  }
  const RelocationTables tables = ReadTables(library);
  if (tables.symbols == nullptr || tables.names == nullptr || !tables.rela) {
    return false;
  }
  // Close first: an input method opened through the wrapper must never be
  // closed outside it.
  const int closes = RedirectImport(library, tables, "XCloseIM",
                                    reinterpret_cast<void*>(&SerialisedClose));
  const int opens = RedirectImport(library, tables, "XOpenIM",
                                   reinterpret_cast<void*>(&SerialisedOpen));
  return opens > 0 && closes > 0;
}

#else

bool Redirect() { return false; }

#endif

}  // namespace

bool Install() {
  static const bool installed = Redirect();
  return installed;
}

}  // namespace input_method_guard
