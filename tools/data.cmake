# SPDX-License-Identifier: GPL-2.0-or-later
# data.dat: the generated pictures and sound effects and the two fonts,
# packed by our own packer. The tools are deterministic, so the archive is
# too.
set(art_dir ${CMAKE_BINARY_DIR}/art)
set(font_dir ${PROJECT_SOURCE_DIR}/assets/fonts)

set(art_names)
foreach(i RANGE 1 9)
  list(APPEND art_names obstacle${i}.bmp)
endforeach()
list(APPEND art_names powerup1.bmp)
foreach(frame "" 1 2 3 4 5 6 7)
  foreach(dir e s w n)
    list(APPEND art_names tank${dir}b${frame}.bmp)
  endforeach()
endforeach()
foreach(dir e s w n)
  list(APPEND art_names bullet${dir}.bmp)
endforeach()
foreach(dir e s w n)
  list(APPEND art_names rocket${dir}.bmp)
endforeach()
list(APPEND art_names background.bmp grass.bmp)

# Sound entries carry a prefix and an extension no picture or font uses.
set(sfx_dir ${CMAKE_BINARY_DIR}/sfx)
set(sfx_names sfx_shell.wav sfx_rocket.wav sfx_remote_shot.wav sfx_explosion.wav sfx_death.wav
  sfx_respawn.wav sfx_powerup.wav sfx_pickup.wav sfx_pickup_other.wav sfx_chat.wav sfx_join.wav sfx_leave.wav)

set(art_files)
set(pack_args "Kelmor Bold.ttf=${font_dir}/Kelmor Bold.ttf" "Vorpex.ttf=${font_dir}/Vorpex.ttf")
foreach(name ${art_names})
  list(APPEND art_files ${art_dir}/${name})
  list(APPEND pack_args ${name}=${art_dir}/${name})
endforeach()

add_custom_command(
  OUTPUT ${art_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${art_dir}
  COMMAND armorlink-artgen ${art_dir}
  DEPENDS armorlink-artgen
  COMMENT "Drawing the game's pictures"
  VERBATIM)

set(sfx_files)
foreach(name ${sfx_names})
  list(APPEND sfx_files ${sfx_dir}/${name})
  list(APPEND pack_args ${name}=${sfx_dir}/${name})
endforeach()

add_custom_command(
  OUTPUT ${sfx_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sfx_dir}
  COMMAND armorlink-sfxgen ${sfx_dir}
  DEPENDS armorlink-sfxgen
  COMMENT "Making the game's sound effects"
  VERBATIM)

add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/data.dat
  COMMAND armorlink-pack create ${PROJECT_BINARY_DIR}/data.dat ${pack_args}
  DEPENDS armorlink-pack ${art_files} ${sfx_files} "${font_dir}/Kelmor Bold.ttf" ${font_dir}/Vorpex.ttf
  COMMENT "Packing data.dat"
  VERBATIM)

add_custom_target(data ALL DEPENDS ${PROJECT_BINARY_DIR}/data.dat)
