#include "forms/design_fonts.h"

#include <QFont>
#include <QString>

namespace brenvik {

void MapDesignFontsToMetricTwins() {
  // Qt keeps each substitute once, however often it is inserted.
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

}  // namespace brenvik
