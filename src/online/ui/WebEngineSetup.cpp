#include "online/ui/WebEngineSetup.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QtGlobal>

// Qt's own setter and getter of the OpenGL context every other context shares
// with. Exported by Qt GUI (Qt WebEngine declares them the same way); the
// public side, QOpenGLContext::globalShareContext(), only reads it.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

namespace online {

namespace {

void addChromiumFlag(const QByteArray &flag)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains(flag))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += flag;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

// Stands in for the shared context from start until the browser is made. It
// is never created, so no OpenGL driver is loaded for it.
QOpenGLContext *g_standIn = nullptr;
// The real shared context, made for the browser.
QOpenGLContext *g_shared = nullptr;

void releaseSharedContexts()
{
    if (qt_gl_global_share_context() == g_shared || qt_gl_global_share_context() == g_standIn)
        qt_gl_set_global_share_context(nullptr);
    delete g_shared;
    g_shared = nullptr;
    delete g_standIn;
    g_standIn = nullptr;
}

} // namespace

void prepareWebEngineEnvironment()
{
    if (platform::runningAsRoot() && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    const QByteArray qpa = qgetenv("QT_QPA_PLATFORM");
    if (qpa.startsWith("offscreen") || qpa.startsWith("minimal"))
        addChromiumFlag("--disable-gpu");

    // Qt WebEngine makes the shared OpenGL context while the application is
    // being constructed unless one is already there, and making it loads the
    // OpenGL driver (about 60 MB) whether or not the mod site is ever opened.
    // A stand-in that is never created keeps that for prepareWebEngineContext.
    if (!QCoreApplication::instance() && !qt_gl_global_share_context()) {
        g_standIn = new QOpenGLContext;
        qt_gl_set_global_share_context(g_standIn);
        qAddPostRoutine(releaseSharedContexts);
    }
}

void prepareWebEngineContext()
{
    if (qt_gl_global_share_context() != g_standIn || !g_standIn)
        return;
    g_shared = new QOpenGLContext;
    g_shared->setFormat(QSurfaceFormat::defaultFormat());
    qt_gl_set_global_share_context(g_shared);
    if (!g_shared->create()) {
        // No OpenGL here (a display without GLX, a driver that refuses): the
        // browser's view and Chromium draw in software. Left to OpenGL, the
        // window's first repaint with the view in it dereferences a null
        // pointer inside Qt. Chromium reads its flags when its first object
        // is made, which is after this.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        addChromiumFlag("--disable-gpu");
        return;
    }
    // Widgets that draw through OpenGL share with it only when this is set.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace online
