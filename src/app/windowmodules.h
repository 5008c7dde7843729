#pragma once

#include <QtQml/qqmlextensionplugin.h>

// The program's QML modules are static libraries, so an executable that loads the main window
// (Main.qml) imports every one of them. Included by exactly one file of such an executable,
// which links tezo_window_modules.
Q_IMPORT_QML_PLUGIN(TezoCrm_AppPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_CorePlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_LoginPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_HomePlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SessionPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SecurityPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_RecordsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_StatisticsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SearchPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_CommunicationsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_ContractsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_PlannerPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_EditorPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_ClientsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SheetsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_ListsPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_OutboxPlugin)
