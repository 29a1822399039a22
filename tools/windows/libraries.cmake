# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows build's libraries: Allegro 4.4, LZO and FreeType as static
# libraries in ARMORLINK_WINDOWS_PREFIX (tools/windows-build makes them),
# under the target names the Linux build gets from pkg-config.
set(ARMORLINK_WINDOWS_PREFIX "" CACHE PATH "Where tools/windows-build put the cross-built libraries")
if(NOT ARMORLINK_WINDOWS_PREFIX)
  message(FATAL_ERROR "Build for Windows with tools/windows-build, which sets ARMORLINK_WINDOWS_PREFIX")
endif()
set(prefix ${ARMORLINK_WINDOWS_PREFIX})

# Another key puts the libraries elsewhere: look for them again at each
# configure rather than keep the paths found in the old place.
unset(ALLEGRO_LIBRARY CACHE)
unset(LZO_LIBRARY CACHE)
unset(FREETYPE_LIBRARY CACHE)

# Windows' _WIN32_WINNT: Windows 7 and later (WSAPoll, inet_ntop).
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601)

find_library(ALLEGRO_LIBRARY NAMES alleg44-static alleg-static alleg44 alleg PATHS ${prefix}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(PkgConfig::ALLEGRO INTERFACE IMPORTED)
set_target_properties(PkgConfig::ALLEGRO PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
  # The library is linked in, not loaded from a DLL.
  INTERFACE_COMPILE_DEFINITIONS ALLEGRO_STATICLINK
  INTERFACE_LINK_LIBRARIES "${ALLEGRO_LIBRARY};kernel32;user32;gdi32;comdlg32;ole32;dinput;ddraw;dxguid;winmm;dsound")

find_library(LZO_LIBRARY NAMES lzo2 PATHS ${prefix}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(PkgConfig::LZO INTERFACE IMPORTED)
set_target_properties(PkgConfig::LZO PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
  INTERFACE_LINK_LIBRARIES ${LZO_LIBRARY})

find_library(FREETYPE_LIBRARY NAMES freetype PATHS ${prefix}/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(PkgConfig::FREETYPE INTERFACE IMPORTED)
set_target_properties(PkgConfig::FREETYPE PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include/freetype2
  INTERFACE_LINK_LIBRARIES ${FREETYPE_LIBRARY})

# libgcrypt and libgpg-error (the game password, net/password.h) come
# ready-built from Debian's MinGW-w64 packages, linked in statically.
unset(GCRYPT_LIBRARY CACHE)
unset(GPG_ERROR_LIBRARY CACHE)
find_library(GCRYPT_LIBRARY NAMES libgcrypt.a gcrypt REQUIRED)
find_library(GPG_ERROR_LIBRARY NAMES libgpg-error.a gpg-error REQUIRED)
add_library(PkgConfig::GCRYPT INTERFACE IMPORTED)
set_target_properties(PkgConfig::GCRYPT PROPERTIES
  INTERFACE_LINK_LIBRARIES "${GCRYPT_LIBRARY};${GPG_ERROR_LIBRARY};ws2_32")
