#pragma once
// Plugins: add-on data sets, one folder each under "Plugins/" beside the
// program, each holding a packed archive "Data001.dat" with records of the
// scenario's kinds, a command file "Plugin.dat" and an options file "Config".
// A plugin's records are read with the scenario's readers and marked as
// coming from a plugin; its options are merged into the scenario's.
#include <string>
#include <string_view>
#include <vector>

// The plugin folders found by ListPlugins, then the plugins chosen, in load
// order; each is also the plugin's folder name under "Plugins/". The media
// look in these folders first.
extern std::vector<std::string> gActivePluginNames;

// Start-up, after the scenario's records: lists the plugins and loads the
// chosen ones while the game runs. Nothing when the scenario takes no
// plugins. With the choice skipped every plugin is loaded; without it, until
// a choice can be asked for, none is (as when nothing is ticked).
void Plugin_Init();
// Fills gActivePluginNames with the names of the folders inside "Plugins/",
// sorted; true when there is at least one.
bool ListPlugins();
// Loads one plugin: its archive is mounted and made current while its
// records, commands and options are read, and the archive that was current
// before (none included) is current again afterwards.
void LoadPlugin(std::string_view name);
// Reads "Plugin.dat" from the current data source and carries out its
// commands.
void RunPluginCommands();
// Reads "Config" from the current data source and merges its global variable
// declarations, global hot keys and custom menu lists; the rest is read and
// dropped. A version other than 6 merges nothing.
void MergePluginOptions();

// Splits the lines of "Plugin.dat" into words. A line is cut at its first
// "//" (losing the character before it), leading blanks and tabs go, and a
// space outside quotes ends a word (several count as one). A single quote
// opens a word that may hold spaces and the next one closes it ('' is an
// empty word). A word counts only when a space or a closing quote ends it,
// so an unquoted last word is dropped. A quote left open at a line's end
// stays open on the next line.
class PluginLineSplitter {
 public:
  std::vector<std::string> Split(std::string_view line);

 private:
  bool inQuote_ = false;
};

// Carries out one command's words: "onload" location event attaches the
// event to the registered location of that name. Other commands and short
// ones do nothing.
void RunPluginCommand(const std::vector<std::string>& words);
