#include "BLUI/Shell/BLLoginViewController.h"
