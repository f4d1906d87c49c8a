// Fixture: a low folder.
#pragma once
