// The Engine library as the machine sees it: installed as C:\Program Files\Vantrell\Engine.dll,
// registered with regsvr32, exporting nothing but its entry points.
#include <dlfcn.h>
#include <elf.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "os/com/ComApartment.h"
#include "os/com/ComRegistration.h"
#include "tests/support/InstalledEngine.h"

namespace {

using namespace win;
using vantrell::test::InstallEngine;
using vantrell::test::kEnginePath;
using vantrell::test::TestMachine;
namespace fs = std::filesystem;

// The defined global symbols of a shared library's dynamic symbol table.
std::set<std::string> ExportedSymbols(const fs::path& library) {
    // Reads the whole file into memory; a missing or unreadable file gives an empty image, so the
    // result is an empty set.
    std::ifstream in(library, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    // A file shorter than the ELF header yields no names instead of reading past the buffer.
    if (image.size() < sizeof(Elf64_Ehdr)) return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    // The section header table must lie wholly inside the image. The count is widened to size_t
    // before it is multiplied.
    if (header->e_shoff + std::size_t{header->e_shnum} * sizeof(Elf64_Shdr) > image.size()) return names;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        // sh_link of a dynamic symbol section indexes its string table. That table's offset plus
        // each symbol's st_name gives the symbol's name.
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
        const std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (std::size_t s = 0; s < count; ++s) {
            const int binding = ELF64_ST_BIND(symbols[s].st_info);
            // Undefined entries are imports and local ones cannot be looked up from outside, so
            // only defined global or weak symbols count as exports.
            if (symbols[s].st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
            names.insert(image.data() + strings.sh_offset + symbols[s].st_name);
        }
    }
    return names;
}

// The set must equal exactly these four entry points: any extra export or any absent one fails the
// comparison.
TEST(EngineServer, ExportsOnlyItsEntryPoints) {
    EXPECT_EQ(ExportedSymbols(VANTRELL_ENGINE_LIBRARY),
              (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"}));
}

TEST(EngineServer, InstalledEngineRegistersAndAnswersForItsClasses) {
    TestMachine m;
    ASSERT_EQ(InstallEngine(m, VANTRELL_ENGINE_LIBRARY), 0);

    void* engine = dlopen(m.Host(kEnginePath).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(engine, nullptr) << dlerror();
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    using CanUnloadNow = HRESULT (*)();
    const auto getClassObject = reinterpret_cast<GetClassObject>(dlsym(engine, "DllGetClassObject"));
    const auto canUnloadNow = reinterpret_cast<CanUnloadNow>(dlsym(engine, "DllCanUnloadNow"));
    ASSERT_TRUE(getClassObject && canUnloadNow);
    // Preset to a non-null value so the test can see that the failing lookup clears the out
    // pointer.
    void* factory = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(getClassObject(MakeGuid("{0BADC0DE-0000-4000-8000-000000000001}"), IID_IClassFactory, &factory),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    // No factory was handed out, so the library is expected to allow unloading.
    EXPECT_EQ(canUnloadNow(), S_OK);
    // Every class the engine registered names the installed file.
    CoInitialize(nullptr);
    // Each class is created in process through COM by its CLSID, which proves the registration
    // leads back to a loadable server.
    for (const auto& c : ClassesOfServer(kEnginePath)) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.Out()), S_OK)
            << GuidText(c.clsid);
    }
    CoUninitialize();
}

}  // namespace
