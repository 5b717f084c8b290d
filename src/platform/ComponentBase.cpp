#include "platform/ComponentBase.h"

#include <QList>

namespace {

QList<TKel_Custom_Component *> &liveComponents()
{
    static QList<TKel_Custom_Component *> components;
    return components;
}

} // namespace

TKel_Custom_Component::TKel_Custom_Component(QObject *parent)
    : QObject(parent)
{
    liveComponents().append(this);
}

TKel_Custom_Component::~TKel_Custom_Component()
{
    liveComponents().removeOne(this);
}

QString TKel_Custom_Component::Version() const
{
    return QStringLiteral(QUILLSTOW_VERSION_TEXT);
}

void TKel_Custom_Component::notifyShutDown()
{
    // A handler may destroy components; walk a copy and skip the ones that went away.
    const QList<TKel_Custom_Component *> snapshot = liveComponents();
    for (TKel_Custom_Component *component : snapshot) {
        if (liveComponents().contains(component))
            emit component->OnShutDown(component);
    }
}
