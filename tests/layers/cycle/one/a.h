#pragma once
#include "two/b.h"
