#pragma once

#include "ui/scene/stage.h"

namespace Corvendale::Ui {

// The application's state, the calculators, and all that the user calibrates the world with.
void BuildCalibration(const Stage& stage);

}  // namespace Corvendale::Ui
