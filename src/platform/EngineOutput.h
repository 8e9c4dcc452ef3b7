// Registers this platform's picture presenter (X windows) and sound sink (PulseAudio) with the
// media engine, so that its players show and sound. Called once at start, beside the engine's log
// function; tests that play media call it too.
#pragma once

void installEngineOutput();
