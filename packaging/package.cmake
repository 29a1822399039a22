# SPDX-License-Identifier: GPL-2.0-or-later
# Installing (cmake --install) and the Debian package (the "package"
# target), laid out as Debian lays out games: the launcher in games/, the
# program in lib/games/armorlink/, its archive in share/games/armorlink/.
include(GNUInstallDirs)

set(ARMORLINK_INSTALL_GAMESDIR "games" CACHE STRING "Launcher folder, under the prefix")
set(ARMORLINK_INSTALL_PROGRAMDIR "lib/games/armorlink" CACHE STRING "Program folder, under the prefix")
set(ARMORLINK_INSTALL_DATADIR "${CMAKE_INSTALL_DATAROOTDIR}/games/armorlink" CACHE STRING
    "Folder of data.dat, under the prefix")
set(ARMORLINK_MAINTAINER "Armorlink developers <armorlink@example.org>" CACHE STRING
    "Maintainer named in the Debian package")

set(package_src ${PROJECT_SOURCE_DIR}/packaging)
set(package_out ${PROJECT_BINARY_DIR}/packaging)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The launcher finds the program and the archive relative to its own place,
# so an installed tree works at any prefix, and so does an unpacked package.
file(RELATIVE_PATH ARMORLINK_LAUNCHER_TO_PROGRAM /prefix/${ARMORLINK_INSTALL_GAMESDIR}
     /prefix/${ARMORLINK_INSTALL_PROGRAMDIR}/armorlink)
file(RELATIVE_PATH ARMORLINK_LAUNCHER_TO_DATA /prefix/${ARMORLINK_INSTALL_GAMESDIR}
     /prefix/${ARMORLINK_INSTALL_DATADIR})
configure_file(${package_src}/armorlink.in ${package_out}/armorlink @ONLY)

# Icons drawn by the picture generator; the manual page and the changelog
# compressed as Debian wants them (no name or time stamp, so the bytes
# depend on the text alone).
set(icon_sizes 48 64 128)
set(package_files)
foreach(size ${icon_sizes})
  add_custom_command(
    OUTPUT ${package_out}/armorlink-${size}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_out}
    COMMAND armorlink-artgen --icon ${size} ${package_out}/armorlink-${size}.png
    DEPENDS armorlink-artgen
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND package_files ${package_out}/armorlink-${size}.png)
endforeach()
foreach(doc armorlink.6 changelog)
  add_custom_command(
    OUTPUT ${package_out}/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${package_src}/${doc} ${package_out}/${doc}
    COMMAND gzip -9nf ${package_out}/${doc}
    DEPENDS ${package_src}/${doc}
    VERBATIM)
  list(APPEND package_files ${package_out}/${doc}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${package_files})

install(TARGETS armorlink RUNTIME DESTINATION ${ARMORLINK_INSTALL_PROGRAMDIR})
install(PROGRAMS ${package_out}/armorlink DESTINATION ${ARMORLINK_INSTALL_GAMESDIR})
install(FILES ${PROJECT_BINARY_DIR}/data.dat DESTINATION ${ARMORLINK_INSTALL_DATADIR})
# The menu starts the launcher by its full path, since a desktop session's
# PATH need not hold the games folder; the prefix is known only when
# installing (the package installs to /usr, cmake --install anywhere).
install(CODE "
  set(LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/${ARMORLINK_INSTALL_GAMESDIR}/armorlink\")
  set(ENTRY_IN \"${package_src}/armorlink.desktop.in\")
  set(ENTRY_OUT \"${package_out}/armorlink.desktop\")
  include(\"${package_src}/desktop_entry.cmake\")
")
install(FILES ${package_out}/armorlink.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
foreach(size ${icon_sizes})
  install(FILES ${package_out}/armorlink-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
          RENAME armorlink.png)
endforeach()
install(FILES ${package_out}/armorlink.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${package_src}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A native package: its one changelog is the Debian one, named changelog.gz.
install(FILES ${package_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME armorlink)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${ARMORLINK_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the libraries the program links, and only from them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tank battle for up to eight players on a local network
Up to eight players, each on their own machine running one copy of the
game, find each other on the LAN and fight in one shared arena seen from
above. A hit puts a tank out for five seconds; power-ups give Super Speed,
Slug Speed, Bulletproof, Invisible, Rocket or Reverse Controls for fifteen
seconds. Players are ranked by the hits they score and can chat while they
play.")
include(CPack)
