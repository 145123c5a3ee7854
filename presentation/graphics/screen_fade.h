#pragma once
// Fades of the whole window to black and back, in sixtieths of a second. Each
// runs its own frames and ends early on a click or a pause.
#include <cstdint>

void FadeOut(int32_t sixtieths);
void FadeIn(int32_t sixtieths);
