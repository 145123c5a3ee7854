#pragma once
// The one door through which dialog texts are set: labels, buttons, list and
// check-list items and text fields show their texts with the scenario's "&&"
// variables expanded.
#include <string>
#include <string_view>

std::string ExpandDialogText(std::string_view text);
