import QtQuick
import QtQuick.Shapes
import Vexora.Ui

// A ring filled clockwise from the top to `fraction`, over a track, with an icon in its middle.
Item {
    id: ring

    property real radius: 20
    property real lineWidth: 2
    property real fraction: 0
    property color color: Theme.accentText
    property color trackColor: Theme.outline
    property bool roundCaps: true
    property string glyph
    property color glyphColor: color
    property int glyphSize: radius

    implicitWidth: 2 * radius
    implicitHeight: 2 * radius

    Shape {
        anchors.fill: parent

        ShapePath {
            strokeColor: ring.trackColor
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            PathAngleArc {
                centerX: ring.radius
                centerY: ring.radius
                radiusX: ring.radius - ring.lineWidth / 2
                radiusY: ring.radius - ring.lineWidth / 2
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: ring.fraction > 0 ? ring.color : "transparent"
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            capStyle: ring.roundCaps ? ShapePath.RoundCap : ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.radius
                centerY: ring.radius
                radiusX: ring.radius - ring.lineWidth / 2
                radiusY: ring.radius - ring.lineWidth / 2
                startAngle: -90
                sweepAngle: 360 * ring.fraction
            }
        }
    }

    PlainText {
        anchors.centerIn: parent
        text: ring.glyph
        font.family: IconFont.family
        font.pixelSize: ring.glyphSize
        color: ring.glyphColor
    }
}
