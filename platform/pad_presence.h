// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Whether the device file behind Allegro's joystick number `index` (from 0)
// is still there. Allegro opens /dev/input/jsN, else /dev/jsN, numbering
// the pads in that order, and keeps the last state it read from a pad that
// is pulled out: its buttons would stay held for ever.
bool pad_device_present(int index);
