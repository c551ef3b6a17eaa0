#pragma once

namespace online {

// Prepares the process for Qt WebEngine; call from main() before the
// QApplication is created.
// - Chromium refuses to start as root with its sandbox on: when the process
//   runs as root (CI, containers) and the caller has not decided otherwise,
//   QTWEBENGINE_DISABLE_SANDBOX=1 is set. A normal user keeps the sandbox.
// - Without a display (offscreen platform) the GPU is switched off with
//   --disable-gpu added to QTWEBENGINE_CHROMIUM_FLAGS.
// - The OpenGL context WebEngine shares its drawing through is put off until
//   prepareWebEngineContext(): making it loads the OpenGL driver.
void prepareWebEngineEnvironment();

// Makes the shared OpenGL context; call before the first Qt WebEngine object
// (profile, page or view). Does nothing when it is already made, or when
// prepareWebEngineEnvironment() ran after the application was created.
void prepareWebEngineContext();

} // namespace online
