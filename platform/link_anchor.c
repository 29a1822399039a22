// SPDX-License-Identifier: GPL-2.0-or-later
/* Gives every subsystem library at least one object file, so a library
   whose folder is still empty builds all the same. */
typedef int armorlink_link_anchor;
