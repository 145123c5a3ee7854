/*
 * Points the rules' spell-choice hook at the dialog that answers it.
 */
#include "presentation/screens/game_screens.h"

#include "core/rules/rules_hooks.h"
#include "presentation/screens/spell_learn_dialog.h"

void InstallGameScreens() { gRuleHooks.chooseSpellsToLearn = RunSpellLearnDialog; }
