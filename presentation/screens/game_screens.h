#pragma once
// Hands the game screens to the parts of the engine that open them through
// hooks (the rules' spell-learning choice).
void InstallGameScreens();
