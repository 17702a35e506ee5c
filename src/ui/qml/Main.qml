import QtQuick
import QtQuick.Controls.Basic

ApplicationWindow {
    id: window

    width: 1000
    height: 700
    minimumWidth: 800
    minimumHeight: 600
    visible: true
    title: "Vexora"
    color: "white"
}
