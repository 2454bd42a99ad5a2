#pragma once
// The registry of loaded 3D models, made on first use. Until 3D models are part of the
// player there is none to delete.

// Deletes the registry and every model in it (game teardown).
void DeleteModelRegistry();
