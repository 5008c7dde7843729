pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TezoCrm.Ui

// What the program offers, and answers to common questions. Static.
ColumnLayout {
    id: panel

    spacing: 0

    component Feature: RowLayout {
        id: feature
        required property string image
        required property string title
        required property string text
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 52
            implicitHeight: 52
            radius: 14
            color: Theme.brand
            Image {
                objectName: "featureImage"
                anchors.centerIn: parent
                width: 32
                height: 32
                source: feature.image
                sourceSize.width: 64
                sourceSize.height: 64
                fillMode: Image.PreserveAspectFit
                Accessible.ignored: true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: feature.title
                font.weight: Font.Bold
                color: Theme.textColor
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: feature.text
                font.pixelSize: 12
                color: Theme.muted
                wrapMode: Text.Wrap
            }
        }
    }

    component Question: ItemDelegate {
        id: question
        required property string question
        required property string answer
        property bool expanded: false
        Layout.fillWidth: true
        padding: 12
        Accessible.role: Accessible.Button
        Accessible.name: question.question
        Accessible.description: expanded ? answer : ""
        Accessible.checkable: true
        Accessible.checked: expanded
        onClicked: expanded = !expanded
        background: Rectangle {
            radius: 12
            color: question.hovered ? Theme.tint(Theme.shade, 0.03) : "transparent"
            border.width: question.visualFocus ? 2 : 0
            border.color: Theme.brand
        }
        contentItem: ColumnLayout {
            spacing: 8
            RowLayout {
                spacing: 8
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: question.question
                    font.bold: true
                    color: Theme.textColor
                    wrapMode: Text.Wrap
                }
                Icon {
                    name: "expand_more"
                    rotation: question.expanded ? 180 : 0
                    Behavior on rotation { NumberAnimation { duration: 150 } }
                }
            }
            Label {
                objectName: "answer"
                visible: question.expanded
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: question.answer
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                color: Theme.textColor
            }
        }
    }

    Label {
        Layout.fillWidth: true
        text: "Возможности TEZO CRM"
        font.pixelSize: 22
        font.bold: true
        color: Theme.textColor
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Card {
        objectName: "featuresCard"
        Layout.fillWidth: true
        Layout.topMargin: 10
        implicitHeight: features.implicitHeight + 24
        ColumnLayout {
            id: features
            anchors.fill: parent
            anchors.margins: 12
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 0
            Feature {
                image: "qrc:/assets/marketing/database.svg"
                title: "Единая клиентская база"
                text: "Клиенты, договоры и автомобили доступны на всех устройствах."
            }
            Feature {
                image: "qrc:/assets/marketing/information.svg"
                title: "Пролонгации без потерь"
                text: "Система заранее напоминает об окончании договоров."
            }
            Feature {
                image: "qrc:/assets/marketing/reports.svg"
                title: "Финансовая статистика"
                text: "Платежи, доход и договоры собраны в понятных отчётах."
            }
            Feature {
                image: "qrc:/assets/marketing/benefits.svg"
                title: "Защита данных"
                text: "Данные клиентов шифруются индивидуальными RSA-ключами."
            }
        }
    }

    Label {
        Layout.fillWidth: true
        Layout.topMargin: 20
        text: "Вопросы и ответы"
        font.pixelSize: 22
        font.bold: true
        color: Theme.textColor
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Card {
        objectName: "questionsCard"
        Layout.fillWidth: true
        Layout.topMargin: 10
        implicitHeight: questions.implicitHeight + 16
        ColumnLayout {
            id: questions
            anchors.fill: parent
            anchors.margins: 8
            spacing: 0
            Question {
                question: "Что полезного для страхового агента?"
                answer: "TEZO CRM объединяет работу с клиентами и договорами, помогает контролировать пролонгации и отслеживать динамику оплаченных и продлённых договоров."
            }
            Question {
                question: "Как защищены данные клиентов?"
                answer: "Информация хранится на серверах TEZO CRM в зашифрованном виде. Для каждого агента используются индивидуальные криптографические RSA-ключи."
            }
        }
    }
}
