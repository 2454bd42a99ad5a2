#pragma once
// The OpenGL checks the 3D models need: extension words, pending errors and whether the
// driver can draw models at all.

#include <functional>

// True when the word `name` is one of the space-separated words of `extensions`.
bool HasExtensionWord(const char* extensions, const char* name);
// True when the current context offers the extension.
bool HasGLExtension(const char* name);
// The text of a GL error code, null for codes that have none.
const char* GLErrorText(unsigned error);
// Reads every pending GL error and logs each; true when there was one.
bool CheckGLError();
// Reads every pending GL error silently; true when there was one.
bool ClearGLErrors();
// Tests the extensions models need in their fixed order; the first one missing is
// logged and gives false.
bool CheckModelExtensions(const std::function<bool(const char*)>& hasExtension);
// The extensions of the current context and a context free of errors.
bool CheckModelSupport();
// Samples of the multisampled model picture: 5 at most, what the driver allows, and 0
// when multisampling or the resolve copy is not available (models then draw directly).
int ModelSampleCount(const std::function<bool(const char*)>& hasExtension, int maxSamples);
