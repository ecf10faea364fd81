#pragma once
// The UI event callback that plays the clerk's reminder sounds: kinds 5 new
// message, 6 visitor signed in, 7 file offered, 8 dialogue opened, 9 visitor
// transferred, each with the sound file of the user's settings. A message
// sound plays at most once in 3 seconds (wall clock of the platform clock;
// after the clock was set back, none until it passed the stored time by 3 s).
// Whoever fires an event checks the matching sound switch first.
// GUI thread only.

#include <functional>
#include <string>

using VZReminderSoundPlayer = std::function<void(const std::string& path)>;

// The windows install the player that makes the sound; without one nothing
// is played.
void setReminderSoundPlayer(VZReminderSoundPlayer player);

// The registry's event callback (vzuibase::setEventCallback). 0.
int playReminderSound(unsigned kind, int flag);

// Test seam: forgets when the last message sound played.
void resetReminderSoundTime();
