// The Selective Labels pop-up of the Display menu and its click modes: labels of nodes, links,
// locations and stops by clicking them, and the Selective Labeling pop-up of the own maps'
// roads and landmarks.
#pragma once

void app_selective_labels_menu();
void app_menu_selective_labeling();
