#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# wine_practice_test.sh on a netbook's desktop of 1024x600, where no window
# with an 800x600 inside fits under Windows: the game plays full screen at
# the desktop's size instead of stopping.
# Args: $1 the armorlink binary, $2 the build folder.
WINE_DESKTOP=1024x600 exec bash "$(dirname "$0")/wine_practice_test.sh" "$@"
