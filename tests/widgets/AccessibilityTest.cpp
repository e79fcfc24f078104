#include <QAbstractButton>
#include <QAbstractSlider>
#include <QSet>

#include "WindowFixture.h"
#include "app/MainSurface.h"
#include "ui/LampWidget.h"
#include "ui/SliderWidget.h"

using Accessibility = ks::test::WindowFixture;

// A screen reader must be able to tell every slider, button and lamp apart.
TEST_F(Accessibility, EveryControlHasItsOwnSpokenName) {
    QList<QWidget*> controls;
    for (auto* w : form->surface()->findChildren<QAbstractSlider*>()) controls << w;
    for (auto* w : form->surface()->findChildren<QAbstractButton*>()) controls << w;
    for (auto* w : form->surface()->findChildren<ks::LampWidget*>()) controls << w;
    ASSERT_GE(controls.size(), 32 * 8 + 64);
    QSet<QString> seen;
    for (auto* w : controls) {
        const QString name = w->accessibleName();
        EXPECT_FALSE(name.isEmpty()) << w->objectName().toStdString();
        EXPECT_FALSE(seen.contains(name)) << "two controls named " << name.toStdString();
        seen.insert(name);
    }
    EXPECT_EQ(form->slider("Slidertone(4)")->accessibleName(), "Tone, step 5");
    // Sliders are spoken by the plain names of the panel's table of parameters.
    EXPECT_EQ(form->slider("Slidertl1(0)")->accessibleName(), "Wave 1, step 1");
    EXPECT_EQ(form->slider("sltempo")->accessibleName(), "Tempo");
    EXPECT_EQ(form->lamp("lblcolor(6)")->accessibleName(), "Pen colour yellow, draws AM2");
}
