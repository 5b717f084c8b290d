#include "platform/ComponentBase.h"

#include <QList>

namespace {

QList<ComponentBase *> &liveComponents()
{
    static QList<ComponentBase *> components;
    return components;
}

} // namespace

ComponentBase::ComponentBase(QObject *parent) : QObject(parent)
{
    liveComponents().append(this);
}

ComponentBase::~ComponentBase()
{
    liveComponents().removeOne(this);
}

QString ComponentBase::Version() const
{
    return QStringLiteral(QUILLSTOW_VERSION_TEXT);
}

void ComponentBase::notifyShutDown()
{
    // A handler may destroy components; walk a copy and skip the ones that went away.
    const QList<ComponentBase *> snapshot = liveComponents();
    for (ComponentBase *component : snapshot) {
        if (liveComponents().contains(component))
            emit component->onShutDown(component);
    }
}
