// SPDX-License-Identifier: GPL-3.0-or-later
// Holds the test programs' precompiled headers; the helpers themselves are header-only.
