#pragma once
// Tells whether a camera name is UTF-8 before it is converted for display.
// Returns 1 for well-formed (or cut-off) UTF-8, 0 otherwise. Overlong forms are not checked.
int is_utf8(const char* text);
