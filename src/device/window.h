// The window and the devices: SDL started and stopped, the display opened with its caption
// and icon, and the hand-overs of the frame's colours, the effects and the message box.
#pragma once

// Opens the display for video_mode / full_screen (icon, caption, hidden pointer, key
// translation). Returns 1, or 0 when the display could not be opened (reported).
int setup_video();
// Starts SDL's video and, when wanted, its audio and the sound device. Returns false, with
// "impossible d'initialiser SDL !!", when not even the video can start; *audio_open tells
// whether the game has sound.
bool start_platform(bool want_audio, bool *audio_open);
// Closes the sound device, the display and SDL.
void stop_platform();
