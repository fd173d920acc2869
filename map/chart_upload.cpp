/*
 * Uploads the page ChartLoadPage() has checked, with its 4-4-4-4 palette.
 */
#include "grl2/grl2_tex.h"
#include "map/chart.h"

void ChartUploadPage() {
    GRL2_UploadIndexedImage(G_chart.pageBuffer, sizeof G_chart.pageBuffer, G_chart.bmpHeader, G_chart.palette16);
}
