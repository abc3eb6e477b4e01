/*
 * Supplies fixed style sheets that select their widgets by class and object name, so renaming one
 * of those objects silently drops its colours.
 */
#include "app/looks/WhitePanels.h"

QString PanelStyleSheet()
{
    // The minimum and maximum rules carry a second id, which makes them more specific than the
    // black rule for all labels.
    return QStringLiteral("QFrame#pnlDatos { background-color: #ffffff; }"
                          "QFrame#pnlDatos QLabel { color: #000000; background: transparent; }"
                          "QFrame#pnlDatos QLabel#lblTempMin { color: #0000ff; }"
                          "QFrame#pnlDatos QLabel#lblTempMax { color: #ff0000; }");
}

QString ChartPanelStyleSheet()
{
    return QStringLiteral("QFrame#Panel1, QChartView#Chart1 { background-color: #ffffff; border: none; }");
}
