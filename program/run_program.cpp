/*
 * Sets up the Qt application, routes the UI dispatcher and the catalog's message and busy hooks to
 * it, runs the program's event loop, and then takes the hooks away again. The factory and globals
 * live in an inner scope, so they are destroyed while every hook is still set.
 */
#include "program/run_program.h"

#include <QApplication>
#include <QTimer>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "program/tool_window_factory.h"
#include "app/qt_ui_dispatcher.h"
#include "app/tambrel_app.h"
#include "collection/catalog_message.h"
#include "platform/ui_dispatcher.h"

int RunTambrelProgram(int argc, char** argv, const std::function<void()>& started) {
    QApplication application(argc, argv);
    // Devices and timers made from here on run on this event loop.
    QtUiDispatcher dispatcher;
    SetUiDispatcher(&dispatcher);
    SetCatalogMessageHook(ShowCatalogMessageBox);
    SetCatalogBusyHook(ShowCatalogBusyCursor);

    int status = 0;
    {
        ProgramToolWindowFactory factory;
        TambrelGlobals globals;
        theController->SetToolWindowFactory(&factory);
        std::vector<std::string> arguments;
        const QStringList args = QCoreApplication::arguments();
        // Index 0 is the program's own name, so only the real arguments reach InitInstance.
        for (qsizetype i = 1; i < args.size(); ++i)
            arguments.push_back(args[i].toStdString());
        if (theApp->InitInstance(arguments)) {
            // A zero-delay single shot runs `started` once the event loop is running.
            if (started)
                QTimer::singleShot(0, &application, started);
            status = QApplication::exec();
        } else {
            // A failed InitInstance never enters the event loop.
            status = 1;
        }
        // Runs whether InitInstance succeeded or not, before the factory and globals go.
        theApp->DestroyMainFrame();
    }
    SetCatalogMessageHook(nullptr);
    SetCatalogBusyHook(nullptr);
    SetUiDispatcher(nullptr);
    return status;
}
