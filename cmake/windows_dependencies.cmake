# The libraries of the Windows build, built statically by
# scripts/build-windows.sh into TELVANE_WINDOWS_PREFIX. They take the names
# the Linux build's package lookups give them, so the targets link alike.
if(NOT TELVANE_WINDOWS_PREFIX OR NOT EXISTS ${TELVANE_WINDOWS_PREFIX}/lib/libimgui.a)
  message(FATAL_ERROR "The Windows libraries are missing: run scripts/build-windows.sh "
                      "(TELVANE_WINDOWS_PREFIX=${TELVANE_WINDOWS_PREFIX})")
endif()
set(prefix ${TELVANE_WINDOWS_PREFIX})

# Exported numbers print alike with the C library of either system: the
# standard printf of MinGW-w64, not the system's.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 _POSIX_THREAD_SAFE_FUNCTIONS=200112L
                        SDL_MAIN_HANDLED _USE_MATH_DEFINES UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
                        _WIN32_WINNT=0x0A00)

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE ${prefix}/include/SDL2)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${prefix}/lib/libSDL2.a
  user32 gdi32 winmm imm32 ole32 oleaut32 version uuid advapi32 setupapi shell32)

add_library(PkgConfig::IMGUI INTERFACE IMPORTED)
target_include_directories(PkgConfig::IMGUI INTERFACE ${prefix}/include/imgui ${prefix}/include/stb)
target_link_libraries(PkgConfig::IMGUI INTERFACE ${prefix}/lib/libimgui.a PkgConfig::SDL2
                      opengl32)

add_library(OpenGL::GL INTERFACE IMPORTED)
target_link_libraries(OpenGL::GL INTERFACE opengl32)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${prefix}/include)

add_library(PkgConfig::SQLITE3 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SQLITE3 INTERFACE ${prefix}/include)
target_link_libraries(PkgConfig::SQLITE3 INTERFACE ${prefix}/lib/libsqlite3.a)

add_library(ZLIB::ZLIB INTERFACE IMPORTED)
target_include_directories(ZLIB::ZLIB INTERFACE ${prefix}/include)
target_link_libraries(ZLIB::ZLIB INTERFACE ${prefix}/lib/libz.a)

add_library(PkgConfig::ZSTD INTERFACE IMPORTED)
target_include_directories(PkgConfig::ZSTD INTERFACE ${prefix}/include)
target_link_libraries(PkgConfig::ZSTD INTERFACE ${prefix}/lib/libzstd.a)

add_library(PkgConfig::OPENXR INTERFACE IMPORTED)
target_include_directories(PkgConfig::OPENXR INTERFACE ${prefix}/include)
target_link_libraries(PkgConfig::OPENXR INTERFACE ${prefix}/lib/libopenxr_loader.a advapi32
                      pathcch cfgmgr32 ole32)

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

# The POSIX calls the program makes outside its platform files, in their
# Windows form (see cmake/windows/).
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/cmake/windows)

# Files are opened in binary mode unless asked otherwise: exports write their
# line ends themselves, byte for byte as on Linux.
add_link_options(/usr/x86_64-w64-mingw32/lib/binmode.o)
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/windows/posix_environment.h")
