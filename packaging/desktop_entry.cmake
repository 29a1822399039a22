# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the menu entry at install time, when the prefix is known.
# In: LAUNCHER (the launcher's full path), ENTRY_IN, ENTRY_OUT.
#
# The path is quoted as desktop entries want it, so that a prefix with a
# space stays one argument: inside the quotes a backslash, a double quote,
# a backquote and a dollar sign take a backslash; then, because the key's
# value is itself an escaped string, every backslash is doubled again; a
# percent sign is doubled for the field codes.
set(path "${LAUNCHER}")
string(REPLACE "\\" "\\\\" path "${path}")
string(REPLACE "\"" "\\\"" path "${path}")
string(REPLACE "`" "\\`" path "${path}")
string(REPLACE "$" "\\$" path "${path}")
string(REPLACE "\\" "\\\\" path "${path}")
string(REPLACE "%" "%%" path "${path}")
set(ARMORLINK_LAUNCHER "\"${path}\"")
configure_file("${ENTRY_IN}" "${ENTRY_OUT}" @ONLY)
