#pragma once

#include <QString>

// A named stretch of a series' x axis (a lap, a split); sections follow each other from 0.
struct BRChartSeriesSection {
    double units = 0.0;  // extent on the x axis
    QString name;
    QString shortName;   // the axis text when space is short

    static BRChartSeriesSection sectionWithUnits(double units, const QString& name, const QString& shortName)
    {
        return {units, name, shortName};
    }
};
