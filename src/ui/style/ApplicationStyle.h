// The application's look, set once at start: its identity and frame metrics, the registry's
// colours and first skins, and the message-box customiser.
#pragma once

class QWidget;
struct MessageBoxConfig;

void initApplicationStyle(QWidget *mainWindow);
void installMessageBoxStyle();
void customizeMessageBox(MessageBoxConfig *config);
