# Installation on Linux desktops and the Debian packages, made by `cpack` in the build folder
# (scripts/package): the program with its desktop entry, icon, metainfo and PAM service in one
# package ("crm" component), the demo service in its own ("demo" component). The programs'
# install() rules stand beside their targets; this file adds everything else and CPack.

if(NOT UNIX OR APPLE)
    return()
endif()

set(TEZO_PAM_DIR "/etc/pam.d" CACHE PATH
    "The system's folder of PAM services (absolute whatever the install prefix)")
include(GNUInstallDirs)
set(tezo_linux_dir ${CMAKE_CURRENT_LIST_DIR}/linux)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/pam/tezo-crm DESTINATION ${TEZO_PAM_DIR} COMPONENT crm)
# The desktop entry is named after the application's bus name: the desktop starts the program
# through the bus (for a notification clicked while it is closed, too), by the service file.
install(FILES ${tezo_linux_dir}/ru.tezo.crm.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT crm)
# Its Exec names the program where it is installed: the package installs under the same prefix.
configure_file(${tezo_linux_dir}/ru.tezo.crm.service.in
    ${CMAKE_BINARY_DIR}/packaging/crm/ru.tezo.crm.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/crm/ru.tezo.crm.service
    DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services COMPONENT crm)
install(FILES ${tezo_linux_dir}/ru.tezo.crm.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT crm)

# The icon: the SVG itself, and the PNG sizes of the hicolor theme drawn from it by Qt's SVG
# image plugin at build time (a few lines of Qt, below).
set(tezo_icon_sizes 16 32 48 64 128 256)
set(tezo_icon_dir ${CMAKE_BINARY_DIR}/icons/hicolor)
install(FILES ${tezo_linux_dir}/tezo-crm.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT crm)
qt_add_executable(tezo_render_icons ${tezo_linux_dir}/render-icons.cpp)
target_link_libraries(tezo_render_icons PRIVATE Qt6::Gui)
set_target_properties(tezo_render_icons PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/icons)
set(tezo_icon_files)
foreach(tezo_size IN LISTS tezo_icon_sizes)
    set(tezo_png ${tezo_icon_dir}/${tezo_size}x${tezo_size}/apps/tezo-crm.png)
    list(APPEND tezo_icon_files ${tezo_png})
    install(FILES ${tezo_png}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${tezo_size}x${tezo_size}/apps COMPONENT crm)
endforeach()
# Leak reports of a sanitized build are no reason to stop drawing icons.
add_custom_command(OUTPUT ${tezo_icon_files}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
        $<TARGET_FILE:tezo_render_icons> ${tezo_linux_dir}/tezo-crm.svg ${tezo_icon_dir} ${tezo_icon_sizes}
    DEPENDS tezo_render_icons ${tezo_linux_dir}/tezo-crm.svg
    COMMENT "Rendering the desktop icon"
    VERBATIM)
add_custom_target(tezo_icons ALL DEPENDS ${tezo_icon_files})

# Installed programs find every library in the system's folders: no search path of our own.
set_target_properties(tezo-crm tezo-demo-service PROPERTIES INSTALL_RPATH "")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_VENDOR "TEZO")
# The only address the project has; the packages need a maintainer line.
set(CPACK_PACKAGE_CONTACT "TEZO <${TEZO_ADMIN_EMAIL}>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL crm demo)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # <package>_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CRM_PACKAGE_NAME tezo-crm)
set(CPACK_DEBIAN_CRM_DESCRIPTION [=[CRM для страховых агентов
Настольный клиент сервиса TEZO CRM: клиенты, их автомобили, договоры
страхования и задачи планировщика, сводка на сегодня, статистика, поиск,
напоминания и уведомления, офлайн-копии данных и блокировка программы
проверкой пользователя системы.]=])
# What the program loads at run time and dpkg-shlibdeps cannot see in the binary: the QML
# modules it imports (and those they import; the tray icon's among them), the Material style
# (in the controls' package), the SVG image plugin, the Russian texts of Qt's own dialogs, the font of its text, the time
# zones of the reminders, and the PAM stacks its PAM service includes.
set(CPACK_DEBIAN_CRM_PACKAGE_DEPENDS
    "qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, \
qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, \
qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-dialogs, \
qml6-module-qt-labs-folderlistmodel, qml6-module-qt-labs-platform, libqt6svg6, \
qt6-translations-l10n, fonts-noto-core, tzdata, libpam-runtime")
# The keyring that keeps the session's secrets (the Secret Service), and Wayland sessions
# without the X11 fallback.
set(CPACK_DEBIAN_CRM_PACKAGE_RECOMMENDS "gnome-keyring, qt6-wayland")

# The PAM service is the administrator's to change: dpkg keeps local edits on upgrade.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/packaging/crm/conffiles
    CONTENT "${TEZO_PAM_DIR}/tezo-crm\n")
set(CPACK_DEBIAN_CRM_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/crm/conffiles)

set(CPACK_DEBIAN_DEMO_PACKAGE_NAME tezo-demo-service)
set(CPACK_DEBIAN_DEMO_DESCRIPTION [=[Демонстрационный сервис TEZO CRM
Локальная замена сервиса TEZO CRM для знакомства с программой и для проверок:
HTTP-сервер на 127.0.0.1 с базой SQLite и демонстрационной учётной записью
demo@tezo.local.]=])
# Its database driver is a Qt plugin.
set(CPACK_DEBIAN_DEMO_PACKAGE_DEPENDS "libqt6sql6-sqlite")

include(CPack)
