#pragma once
// The codes a QR list holds, top to bottom, as its rows give them.

#include "record/qr_recycle_view.h"

#include <QStringList>

inline QStringList codes_of(const QRRecycleView &list)
{
    QStringList codes;
    for (int i = 0; i < list.rowCount(); ++i)
        codes.append(list.index(i).data(QRRecycleView::CodeRole).toString());
    return codes;
}
