#pragma once
// The action handlers that sound and show things while an event runs: play a
// sound (waiting for its end or not), play or stop music, set the music
// volume, fade the screen, wait while frames are drawn, redraw at once, and
// show or hide the menu bar; and the two movie types, which do nothing.
class EventAction;

// "W": draws frames for p0 milliseconds (every frame drawn; ends early when
// the game stops running).
void DoWaitAction(const EventAction& action);
// "Ref": one frame on a cleared back buffer, drawn even while rendering is
// suspended.
void DoRefreshAction(const EventAction& action);
// "F": p0 '0' fades out, else in, over p1 sixtieths; nothing with fades off.
void DoFadeAction(const EventAction& action);
// "Play S": the sound p0; the event waits for its end unless p1 is "0".
void DoPlaySoundAction(const EventAction& action);
// "Play ": the music p0 (expanded); empty stops the music.
void DoPlayMusicAction(const EventAction& action);
// "S": the music volume p0 (expanded, kept within 0 to 100); the text itself
// is stored as the player's "music_volume".
void DoMusicVolumeAction(const EventAction& action);
// "Me": 0 shows the menu bar, 1 hides it, 2 toggles it.
void DoMenuBarAction(const EventAction& action);
// "Movie D", "Mo": kept for old scenarios, they do nothing.
void DoMovieDialogAction(const EventAction& action);
void DoMovieAction(const EventAction& action);
