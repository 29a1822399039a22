#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A Linux copy hosts and the Windows copy (the zip under Wine) finds it
# by broadcast and joins: both panels list both, a tank driven on one
# moves on the other, the Windows copy's hit counts on both, and Escape
# ends the Windows copy with status 0 (wine_lan_lib.sh).
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"
. "$(dirname "$0")/wine_lib.sh"
. "$(dirname "$0")/wine_lan_lib.sh"

wine_lan_game linux "$1" "$2"
e2e_log "Wine LAN test passed"
